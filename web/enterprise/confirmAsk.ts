// The enterprise pages' yes/no question in their positional form (title, text, yes, danger, no).
import { askToConfirm } from '../shell/confirm'

export function confirmAsk(title: string, message: string, confirmText: string, danger: boolean, cancelText = '取消'): Promise<boolean> {
  return askToConfirm({ title, message, confirmText, cancelText, danger })
}
