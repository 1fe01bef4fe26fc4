// A yes/no question: in its own window in the desktop, else a message box in
// the page. Names and server texts reach it as plain text, never as HTML.
import { ElMessageBox } from 'element-plus/es'
import 'element-plus/es/components/message-box/style/css'
import { confirmInWindow, type ConfirmationRequest } from '../../shell/confirm'

export async function askToConfirm(request: ConfirmationRequest & { confirmText: string }): Promise<boolean> {
  const cancelText = request.cancelText || '取消'
  const inWindow = await confirmInWindow({ ...request, cancelText })
  if (inWindow !== null) return inWindow
  return ElMessageBox.confirm(request.message, request.title, {
    type: 'warning',
    confirmButtonText: request.confirmText,
    cancelButtonText: cancelText,
    dangerouslyUseHTMLString: false,
    confirmButtonClass: request.danger ? 'el-button--danger' : undefined,
  }).then(
    () => true,
    () => false,
  )
}
