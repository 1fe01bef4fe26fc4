// What the department, store and employee pages share: the rights of the
// signed-in user, and the in-page editor (where no action window opens).
import { errorText } from '../core/utils/errorText'
import { computed } from 'vue'
import { useSessionStore } from '../core/session/store'
import { useAccess } from '../shell/useAccess'
import { toast } from '../shell/workbench/toast'

/** `can` asks one right; `mayView` holds while the user has any of `viewCodes`. */
export function usePageAccess(viewCodes: readonly string[]) {
  const session = useSessionStore()
  const { fallback, can } = useAccess()
  const mayView = computed(() => viewCodes.some(can))
  return { session, fallback, can, mayView }
}

export interface PageEditor {
  open: boolean
  saving: boolean
}

/** One save: a refusal is shown as a warning and keeps the form open, a success closes it. */
export async function saveEditorInPage(editor: PageEditor, save: () => Promise<{ success: boolean; message: string }>, failure: string): Promise<void> {
  editor.saving = true
  try {
    const answer = await save()
    if (!answer.success) return void toast('warning', answer.message)
    editor.open = false
    toast('success', answer.message)
  } catch (error) {
    toast('error', errorText(error, failure))
  } finally {
    editor.saving = false
  }
}
