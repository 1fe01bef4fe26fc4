// Reading an edited order's stored values back into the form.
import type { CollectionStatus } from './collection'
import { text } from './money'

export function orderCollectionStatusCode(value: unknown): CollectionStatus {
  const v = text(value)
  if (v === 'deposit' || v === '已登记定金') return 'deposit'
  if (v === 'full' || v === '已登记全款') return 'full'
  return 'unpaid'
}
