// Only in builds made for the end-to-end tests (VITE_E2E_HOOKS=1): the next
// order window repeats the label of a window that is still open, so the host
// refuses to create it (a real creation failure, not a failed look-up).
import { repeatLabelForNextOrderWindow } from './orderWindows'
import { repeatLabelForNextRevisionWindow } from './settlement/revisionBridge'

export const orderTestHooks = {
  failNextWindowWithLabelOf(label: string): void {
    repeatLabelForNextOrderWindow(label)
  },
  failNextRevisionWindowWithLabelOf(label: string): void {
    repeatLabelForNextRevisionWindow(label)
  },
}
