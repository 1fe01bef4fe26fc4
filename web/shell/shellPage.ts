// Which page the shell shows for a route: the page table's row at the route's
// frame path.
import { pageAtFramePath, pagePropsOf } from '../core/pages'

export interface ShellPage {
  view: string
  props: Record<string, unknown>
  /** The content area scrolls as a whole document. */
  documentScroll: boolean
}

/** The page of a shell route by its frame path (the employee workbench without one); null shows nothing. */
export function shellPageFor(framePath: unknown): ShellPage | null {
  const path = typeof framePath === 'string' && framePath ? framePath : '/frame/workbench'
  const page = pageAtFramePath(path)
  if (!page) return null
  return { view: page.view, props: pagePropsOf(page), documentScroll: page.documentScroll === true }
}
