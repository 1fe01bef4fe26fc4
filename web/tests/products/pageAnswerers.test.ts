// The product page's answers to tour-product window submissions: the right
// each action needs, and what is saved.
import { describe, expect, test, vi } from 'vitest'
import { answerSubmission, type ProductPageAnswers } from '../../products/pageAnswerers'
import type { TourProductSubmission } from '../../products/route/windowTopic'

function page(codes: string[]) {
  const saveProduct = vi.fn(async (_r: Record<string, unknown>, id: string) => (id ? '线路已更新' : '线路已创建'))
  const parts = {
    can: (code: string) => codes.includes(code),
    departures: {} as ProductPageAnswers['departures'],
    saveProduct,
    saveType: vi.fn(async (t) => ({ id: 't9', name: String(t.name), code: String(t.code), sort: 0 })),
    removeType: vi.fn(async () => undefined),
    types: () => [{ id: 't1', name: '研学', code: 'study', sort: 1 }],
  } satisfies ProductPageAnswers
  return parts
}
const ask = (body: Record<string, unknown>) => ({ submissionId: 's1', sourceWindowLabel: 'dialog-tour-product-1-1', ...body }) as TourProductSubmission

describe('tour-product window submissions', () => {
  test.each<[string, string[], Record<string, unknown>, boolean, string]>([
    ['a new product without create', ['product.update'], { action: 'save-product', record: { id: 'P1' } }, false, '当前账号暂无新增旅游线路权限'],
    ['an edit without update', ['product.create'], { action: 'save-product', productId: 'P1', record: {} }, false, '当前账号暂无编辑旅游线路权限'],
    ['a new product', ['product.create'], { action: 'save-product', record: {} }, true, '线路已创建'],
    ['an edit', ['product.update'], { action: 'save-product', productId: 'P1', record: {} }, true, '线路已更新'],
    ['a type with view only', ['product.view'], { action: 'save-tour-type', tourType: { name: 'A', code: 'a' } }, false, '当前账号暂无线路类型管理权限'],
    ['a type removal with view only', ['product.view'], { action: 'remove-tour-type', tourTypeId: 't1' }, false, '当前账号暂无线路类型管理权限'],
    ['a type with update', ['product.update'], { action: 'save-tour-type', tourType: { name: '亲子', code: 'family' } }, true, '线路类型“亲子”已保存'],
    ['a type removal with create', ['product.create'], { action: 'remove-tour-type', tourTypeId: 't1' }, true, '线路类型已删除'],
  ])('%s', async (_, codes, body, success, message) => {
    expect(await answerSubmission(ask(body), page(codes))).toMatchObject({ success, message })
  })

  test('a new product is saved under the submission key and never under an id inside its record', async () => {
    const parts = page(['product.create'])
    await answerSubmission(ask({ action: 'save-product', record: { id: 'P-other', name: 'x' }, idempotencyKey: 'form-1' }), parts)
    expect(parts.saveProduct).toHaveBeenCalledWith({ id: '', name: 'x' }, '', 'form-1')
  })

  test("a type is saved under the window form's key", async () => {
    const parts = page(['product.create'])
    await answerSubmission(ask({ action: 'save-tour-type', tourType: { name: '亲子', code: 'family' }, idempotencyKey: 'tour-types:1' }), parts)
    expect(parts.saveType).toHaveBeenCalledWith({ name: '亲子', code: 'family' }, 'tour-types:1')
  })

  test('a failed save answers with its message', async () => {
    const parts = page(['product.update'])
    parts.saveProduct.mockRejectedValueOnce(new Error('线路名称已存在'))
    expect(await answerSubmission(ask({ action: 'save-product', productId: 'P1', record: {} }), parts)).toEqual({ success: false, message: '线路名称已存在' })
  })
})
