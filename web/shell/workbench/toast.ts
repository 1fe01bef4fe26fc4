// Toasts of the workbench and account settings (one place, so tests can watch them).
import { ElMessage } from 'element-plus/es'
import 'element-plus/es/components/message/style/css'

export type ToastKind = 'success' | 'warning' | 'error' | 'info'

export function toast(kind: ToastKind, message: string): void {
  ElMessage({ type: kind, message, grouping: true })
}

