import type { Family } from '../family.ts';
import { goodsControl, registerGoods } from './routes.ts';
import { registerGoodsBatch } from './batch.ts';
import { generateGoods, seedGoods } from './seed.ts';
import { seedGoodsPoints } from './orders.ts';
import { sealSupplierNumbers } from './suppliers.ts';

export const goods: Family = {
  name: 'goods',
  register: (app, service) => (registerGoods(app, service), registerGoodsBatch(app, service)),
  seed: (db, ctx) => (seedGoods(db, ctx), seedGoodsPoints(db)),
  generate: generateGoods,
  upgrade: sealSupplierNumbers,
  control: goodsControl,
};
