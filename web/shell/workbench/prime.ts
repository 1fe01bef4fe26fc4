// Loaded by the login view as sign-in starts: once the user and their landing
// page are known, a workbench's requests go out while the shell is still
// being drawn.
import { isMovedPage, pageTable } from '../../core/pages'
import { isWorkbenchType } from './config'
import { useWorkbenchStore } from './store'

/** Starts the loads of the workbench at `path`; false when the path is no workbench. */
export function primeWorkbench(path: string): boolean {
  const row = pageTable.find((page) => page.path === path)
  const type = row && !isMovedPage(row) && row.view === 'WorkbenchView' ? row.props?.type : undefined
  if (!isWorkbenchType(type)) return false
  useWorkbenchStore().prime(type)
  return true
}
