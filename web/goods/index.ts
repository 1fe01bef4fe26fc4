// What other folders may import from the goods subsystem.
export { goodsBatch, goodsInventory, goodsSales } from './api'
export { emptyGoodsPricing, goodsDialogBridge, goodsPricingOrNull, installGoodsRequester, requestGoods } from './goodsDialogBridge'
export * from './codes'
export * from './purchaseTotal'
export * from './records'
export { useGoodsStore } from './store'
