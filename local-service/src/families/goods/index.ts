import type { Family } from '../family.ts';
import { goodsControl, registerGoods } from './routes.ts';
import { seedGoods } from './seed.ts';

export const goods: Family = { name: 'goods', register: registerGoods, seed: seedGoods, control: goodsControl };
