// Element Plus's dialog, which every <el-dialog> and <el-drawer> draws with, loaded on first use:
// the sign-in form has none, and the entry script every window compiles stays without it.
import { shallowRef, type Component } from 'vue'

const part = shallowRef<Component | null>(null)
let loading: Promise<Component> | null = null

/** Loads the dialog (once); the sign-in starts it, so that the first dialog opens at once. */
export function loadDialogPart(): Promise<Component> {
  loading ??= import('./dialogElement').then(
    (module) => (part.value = module.ElDialog),
    (error: unknown) => {
      loading = null
      throw error
    },
  )
  return loading
}

/** The dialog when loaded, else null (and its load started); reactive, so a wrapper draws it once it is there. */
export function dialogPart(): Component | null {
  if (!part.value) loadDialogPart().catch((error: unknown) => console.error('对话框组件加载失败', error))
  return part.value
}
