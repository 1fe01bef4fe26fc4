// End-to-end builds only: lets a desktop test make the next finance window fail to open.
import { repeatLabelForNextFinanceWindow } from './actions/windows'

export const financeTestHooks = {
  failNextWindowWithLabelOf(label: string): void {
    repeatLabelForNextFinanceWindow(label)
  },
}
