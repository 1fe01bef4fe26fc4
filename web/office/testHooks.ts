// Only in builds made for the end-to-end tests (VITE_E2E_HOOKS=1): the next
// office window repeats the label of a window that is still open, so the host
// refuses to create it (a real creation failure).
import { repeatLabelForNextOfficeWindow } from './windows'

export const officeTestHooks = {
  failNextWindowWithLabelOf(label: string): void {
    repeatLabelForNextOfficeWindow(label)
  },
}
