// The columns of a stock-movement list: type, quantity, business, remark and time.
import { BIZ_TYPE_LABELS, codeLabel, MOVEMENT_TYPE_LABELS } from '../codes'
import type { PagedColumn } from '../components/GoodsPagedTable.vue'
import { businessDateTime } from '../../core/utils/dates'

export const MOVEMENT_COLUMNS: PagedColumn[] = [
  { key: 'movement_type', label: '类型', text: (r) => codeLabel(MOVEMENT_TYPE_LABELS, r.movement_type) },
  { key: 'qty', label: '数量' },
  { key: 'biz_type', label: '关联业务', text: (r) => codeLabel(BIZ_TYPE_LABELS, r.biz_type) },
  { key: 'remark', label: '备注' },
  { key: 'created_at', label: '时间', width: 160, text: (r) => businessDateTime(r.created_at) },
]
