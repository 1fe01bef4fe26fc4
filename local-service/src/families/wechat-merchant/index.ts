import type { Family } from '../family.ts';
import { clearMerchantTickets, moveApplication, registerWechatMerchant } from './routes.ts';

export const wechatMerchant: Family = {
  name: 'wechat-merchant',
  register: registerWechatMerchant,
  // no demo application: the tenant starts without one; a reset drops the access tickets
  reset: (db) => clearMerchantTickets(db),
  control: { move: moveApplication },
};
