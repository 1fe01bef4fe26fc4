// Only in builds made for the end-to-end tests (VITE_E2E_HOOKS=1): the next
// event form window takes a live window's label, which the host refuses, so
// the window's creation itself fails.
import { repeatLabelForNextFormWindow } from './events/formWindow'

export const marketingTestHooks = {
  failNextFormWindowWithLabelOf(label: string): void {
    repeatLabelForNextFormWindow(label)
  },
}
