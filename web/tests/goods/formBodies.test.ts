// Every field a goods form lets the user edit reaches the body it sends: the
// fields are read from each form's own template. A field the form hides for
// the payment method at hand is named.
import { describe, expect, test } from 'vitest'
import goodsFormSource from '../../goods/catalogue/GoodsFormBody.vue?raw'
import { goodsFormOf, goodsWriteBody } from '../../goods/catalogue/rules'
import freezeSource from '../../goods/inventory/GoodsFreezeBody.vue?raw'
import stocktakeSource from '../../goods/inventory/GoodsStocktakeFormBody.vue?raw'
import transferSource from '../../goods/inventory/GoodsStockTransferWorkspace.vue?raw'
import { emptyTransferForm, freezeBody, stocktakeBody, stocktakeBodyInPage, transferBody } from '../../goods/inventory/rules'
import orderEditorSource from '../../goods/orders/GoodsOrderEditor.vue?raw'
import paymentSource from '../../goods/orders/GoodsOrderPaymentBody.vue?raw'
import refundSource from '../../goods/orders/GoodsOrderRefundBody.vue?raw'
import { buildGoodsRefundPayload, emptyOrderForm, emptyPaymentForm, pageCreateBody, paymentBody, updateBody, windowCreateBody } from '../../goods/orders/rules'
import { editableFields, fieldsMissingFromBody } from '../helpers/formFields'

const freeze = { store_id: 's1', sku_id: 'k1', goods_name: '帽子', sku_code: 'K1', available: 9, frozen: 2, qty: 2, remark: '展会', idempotency_key: 'goods-freeze-1' }
const stocktake = { store_id: 's1', remark: '月末', lines: [{ sku_id: 'k1', counted_qty: 3 }] }
const refund = {
  destination: 'original', reason: '尺码不合', idempotency_key: 'goods-refund-1',
  items: [{ order_item_id: 'i1', name: '帽子', maxQty: 2, refund_qty: 1, return_qty: 1, damaged_qty: 0, amount: '20.00' }],
}

const order = () => ({
  ...emptyOrderForm(), store_id: 's1', customer_name: '王芳', customer_phone: '13900000000', customer_id_card: '110101199001011234', remark: '',
  pricing: { order_discount: '5.00', line_discounts: {}, reason: '老客' }, items: [{ sku_id: 'k1', qty: 1 }],
})
const pricingChanged = { pricing: { order_discount: '6.00', line_discounts: {}, reason: '老客' } }

type Case = { form: string; source: string; draft: Record<string, unknown>; body: (d: Record<string, unknown>) => unknown; vary?: Record<string, unknown>; hidden?: string[] }

describe('goods forms: every editable field reaches the body', () => {
  test.each<Case>([
    { form: '冻结库存 (freezeBody)', source: freezeSource, draft: { ...freeze }, body: (d) => freezeBody('freeze', d as never) },
    {
      form: '库存调拨 (transferBody)',
      source: transferSource,
      draft: { ...emptyTransferForm(), source_store_id: 's1', destination_store_id: 's2', remark: '补货', lines: [{ sku_id: 'k1', qty: 2 }] },
      body: (d) => transferBody(d as never),
      vary: { source_store_id: 's3', destination_store_id: 's4' },
    },
    { form: '库存盘点, window (stocktakeBody)', source: stocktakeSource, draft: { ...stocktake }, body: (d) => stocktakeBody(d as never, 'key-1') },
    { form: '库存盘点, page (stocktakeBodyInPage)', source: stocktakeSource, draft: { ...stocktake }, body: (d) => stocktakeBodyInPage(d as never, 'key-1') },
    {
      form: '订单收款 in cash (paymentBody)',
      source: paymentSource,
      draft: { ...emptyPaymentForm(), amount: '20.00', receiving_account_id: 'a1', remark: '' },
      body: (d) => paymentBody(d as never),
      vary: { method: 'customer_balance', amount: '21.00' },
      hidden: ['points'],
    },
    {
      form: '订单收款 in points (paymentBody)',
      source: paymentSource,
      draft: { ...emptyPaymentForm(), method: 'points', points: 100, remark: '' },
      body: (d) => paymentBody(d as never),
      vary: { method: 'cash' },
      hidden: ['amount', 'receiving_account_id'],
    },
    {
      form: '商品售后 (buildGoodsRefundPayload)',
      source: refundSource,
      draft: structuredClone(refund),
      body: (d) => buildGoodsRefundPayload(d as never),
      vary: { destination: 'customer_balance' },
    },
    {
      form: '新建商品订单, window (windowCreateBody)',
      source: orderEditorSource,
      draft: order(),
      body: (d) => windowCreateBody(d as never, 'hash-1'),
      vary: { ...pricingChanged, customer_id: 'c1', handler_id: 'e1' },
    },
    {
      form: '新建商品订单, page (pageCreateBody)',
      source: orderEditorSource,
      draft: order(),
      body: (d) => pageCreateBody(d as never, 'hash-1'),
      vary: { ...pricingChanged, customer_id: 'c1', handler_id: 'e1' },
    },
    {
      form: '编辑商品订单 (updateBody)',
      source: orderEditorSource,
      draft: order(),
      body: (d) => updateBody(d as never),
      vary: { customer_id: 'c1', handler_id: 'e1' },
      // an edit shows neither the store, the phone and card of a new customer, nor the pricing
      hidden: ['store_id', 'customer_phone', 'customer_id_card', 'pricing'],
    },
    {
      form: '编辑商品 (goodsWriteBody)',
      source: goodsFormSource,
      draft: {
        ...goodsFormOf({ goods_id: 'g1', name: '帽子', type: 'physical', skus: [{ sku_id: 'k1', barcode: '69', sale_price: '20.00', points_price: 10, min_cash_amount: '1.00', safety_stock: 2, track_stock: true }] }).form,
        category_id: 'c1', cover_url: 'https://img.example/a.png', description: '<p>棉</p>', supplier_ids: ['sp1'], default_supplier_id: 'sp1',
      },
      body: (d) => goodsWriteBody(d as never, String(d.category_id)),
      vary: { type: 'service', sale_price: '21.00', min_cash_amount: '2.00' },
      // 上架 / 下架 goes by its own request once its question is answered
      hidden: ['status'],
    },
  ])('$form', async ({ source, draft, body, vary, hidden = [] }) => {
    const fields = editableFields(source).filter((f) => !hidden.includes(f))
    expect(await fieldsMissingFromBody(fields, draft, () => body(draft), vary)).toEqual([])
  })
})
