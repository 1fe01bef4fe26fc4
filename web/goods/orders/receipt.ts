// The sales receipt: its lines and the printable document. Every server text is escaped into the
// document, which carries a policy that runs no script.
import { GOODS_STATUS_LABELS, ORDER_PAYMENT_METHOD_LABELS, ORDER_PAYMENT_REVIEW_LABELS, ORDER_REFUND_STATUS_LABELS, PRICE_SOURCE_LABELS } from '../codes'
import { formatYuan } from '../../core/utils/money'
import { isRaw } from '../records'
import { businessDateTime } from '../../core/utils/dates'

type Raw = Record<string, unknown>
const text = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : '')
const list = (v: unknown): Raw[] => (Array.isArray(v) ? v.filter(isRaw) : [])
const label = (table: Readonly<Record<string, string>>, code: unknown, fallback: string) => {
  const c = text(code)
  return c && Object.prototype.hasOwnProperty.call(table, c) ? table[c]! : fallback
}

export interface ReceiptView {
  heads: string[]
  items: string[][]
  totals: string[]
  payments: string[][]
  refunds: string[][]
  closing: string[]
}

export function receiptView(r: Raw, storeName: string, generatedAt: string): ReceiptView {
  const qty = (i: Raw) => Number(i.qty) || 0
  return {
    heads: [
      `订单号：${text(r.order_no)}`,
      `订单标识：${text(r.goods_order_id)}`,
      `门店：${storeName || '未指定门店'}`,
      `客户：${text(r.customer_name_snapshot) || '散客'}`,
      `开单时间：${businessDateTime(r.created_at)}`,
      `当前状态：${label(GOODS_STATUS_LABELS, r.status, '处理中')}`,
    ],
    items: list(r.items).map((i) => [
      text(i.name_snapshot), String(qty(i)), formatYuan(i.sale_price_snapshot), label(PRICE_SOURCE_LABELS, i.price_source, '统一价'),
      formatYuan(i.discount_amount), formatYuan(i.cash_total), String((Number(i.points_price_snapshot) || 0) * qty(i)),
    ]),
    totals: [
      `现金/余额应付：${formatYuan(r.cash_due)}`,
      `现金净收款：${formatYuan(r.paid_cash_amount)}　余额净扣减：${formatYuan(r.balance_amount)}`,
      `待财务确认现金：${formatYuan(r.pending_cash_amount)}　余额处理中：${formatYuan(r.pending_balance_amount)}`,
      `剩余应收：${formatYuan(r.remaining_cash)}　剩余应付积分：${Number(r.remaining_points) || 0}`,
    ],
    payments: list(r.payments).map((p) => [
      label(ORDER_PAYMENT_METHOD_LABELS, p.method, '其他'),
      p.method === 'points' ? `${Number(p.points) || 0} 积分` : formatYuan(p.amount),
      label(ORDER_PAYMENT_REVIEW_LABELS, p.review_status, '处理中'),
      text(p.ticket_no) || '—',
    ]),
    refunds: list(r.refunds).map((f) => [text(f.refund_id), formatYuan(f.amount), String(Number(f.points_amount) || 0), label(ORDER_REFUND_STATUS_LABELS, f.status, '处理中')]),
    closing: [
      `售后记录：${list(r.refunds).length} 笔，具体处理状态以原订单为准。`,
      `备注：${text(r.remark) || '无'}`,
      `生成时间：${generatedAt}`,
      '本凭证用于销售核对，不替代发票；待确认收款尚未到账。',
    ],
  }
}

export const RECEIPT_ITEM_HEADS = ['商品', '数量', '原价', '价格依据', '优惠', '成交现金', '积分']
export const RECEIPT_PAYMENT_HEADS = ['方式', '金额 / 积分', '确认状态', '凭据号']
export const RECEIPT_REFUND_HEADS = ['退款标识', '退款金额', '退回积分', '处理状态']

const ESCAPES: Readonly<Record<string, string>> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' }
export const escapeHtml = (v: string) => v.replace(/[&<>"']/g, (c) => ESCAPES[c]!)

const table = (heads: string[], rows: string[][]) =>
  `<table><thead><tr>${heads.map((h) => `<th>${escapeHtml(h)}</th>`).join('')}</tr></thead><tbody>${rows
    .map((r) => `<tr>${r.map((c) => `<td>${escapeHtml(c)}</td>`).join('')}</tr>`)
    .join('')}</tbody></table>`
const para = (lines: string[]) => `<p>${lines.map(escapeHtml).join('<br>')}</p>`

/** The whole printable document; no script may run in it. */
export function receiptDocument(view: ReceiptView): string {
  return [
    '<!doctype html><html lang="zh-CN"><head><meta charset="utf-8">',
    `<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'">`,
    '<title>商品销售凭证</title><style>',
    'body{font:14px sans-serif;max-width:900px;margin:30px auto;color:#172234}',
    'table{border-collapse:collapse;width:100%}th,td{border:1px solid #bbb;padding:8px;text-align:left}h1{font-size:24px}p{line-height:1.7}',
    '</style></head><body>',
    '<h1>商品销售凭证</h1>',
    para(view.heads),
    table(RECEIPT_ITEM_HEADS, view.items),
    para(view.totals),
    '<h2>收款记录</h2>',
    table(RECEIPT_PAYMENT_HEADS, view.payments),
    ...(view.refunds.length ? ['<h2>售后记录</h2>', table(RECEIPT_REFUND_HEADS, view.refunds)] : []),
    para(view.closing),
    '</body></html>',
  ].join('')
}

export const receiptFileName = (orderNo: string) => `商品销售凭证-${orderNo}.html`
