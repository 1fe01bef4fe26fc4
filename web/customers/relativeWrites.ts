// Writing a relative straight to the server (outside the customer windows,
// which ask the main window): the answer, filled from the submitted relative,
// with the texts the relatives tab shows.
import { customersApi } from './api'
import { customerRelative, relativeWriteBody, type CustomerRelative } from './relations'

/** PUT for an edited relative, POST for a new one; gives the saved relative and the success text. */
export async function saveCustomerRelative(
  customerId: string,
  relative: CustomerRelative,
  editing: boolean,
  /** A creation's: the opened form's key, the same on every try of it. */
  idempotencyKey = '',
): Promise<{ relative: CustomerRelative; message: string }> {
  const body = relativeWriteBody(relative)
  const answer = editing
    ? await customersApi.updateCustomerRelative(customerId, relative.relative_id, { ...body })
    : await customersApi.createCustomerRelative(customerId, { ...body }, idempotencyKey)
  return { relative: customerRelative(answer, relative), message: editing ? '关系人资料已保存' : '关系人已添加' }
}

export async function deleteCustomerRelative(customerId: string, relativeId: string): Promise<string> {
  await customersApi.deleteCustomerRelative(customerId, relativeId)
  return '关系人已删除'
}

/** The tab's texts when a write fails without a message of its own. */
export const RELATIVE_SAVE_FAILED = '关系人保存失败'
export const RELATIVE_DELETE_FAILED = '删除关系人失败'
export const relativeDeleteQuestion = (name: string) => `确定删除关系人「${name}」吗？`
