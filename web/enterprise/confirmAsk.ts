// A question to the user: the confirmation window in the desktop, else a message box in the page.
import { ElMessageBox } from 'element-plus/es'
import 'element-plus/es/components/message-box/style/css'
import { confirmInWindow } from '../shell/confirm'

export async function confirmAsk(title: string, message: string, confirmText: string, danger: boolean, cancelText = '取消'): Promise<boolean> {
  const inWindow = await confirmInWindow({ title, message, confirmText, cancelText, danger })
  if (inWindow !== null) return inWindow
  return ElMessageBox.confirm(message, title, {
    type: 'warning',
    confirmButtonText: confirmText,
    cancelButtonText: cancelText,
    confirmButtonClass: danger ? 'el-button--danger' : undefined,
  }).then(() => true, () => false)
}
