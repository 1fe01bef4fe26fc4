// A yes/no question of the departure views: in its own window in the desktop
// host, else (browser mode, or no window could ask) inside the page.
import { ElMessageBox } from 'element-plus'
import 'element-plus/es/components/message-box/style/css'
import { confirmInWindow, type ConfirmationRequest } from '../shell/confirm'

/** true when confirmed; false when declined or closed. */
export async function askToConfirm(request: ConfirmationRequest): Promise<boolean> {
  const windowed = await confirmInWindow(request)
  if (windowed !== null) return windowed
  try {
    await ElMessageBox.confirm(request.message, request.title, {
      confirmButtonText: request.confirmText || '确定',
      cancelButtonText: request.cancelText || '取消',
      type: 'warning',
      // server and user texts stay text
      dangerouslyUseHTMLString: false,
    })
    return true
  } catch {
    return false
  }
}
