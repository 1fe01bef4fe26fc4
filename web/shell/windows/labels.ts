// Window labels: `main`, or `dialog-<kind>-<ms>-<random>` for a secondary window.

export const MAIN_WINDOW_LABEL = 'main'
export const DIALOG_KIND_PATTERN = /^[a-z]+(?:-[a-z]+)*$/
/** The only labels the main window answers to. */
export const DIALOG_LABEL_PATTERN = /^dialog-[a-z-]+-\d+-\d+$/

export function isDialogWindowLabel(label: unknown): label is string {
  return typeof label === 'string' && DIALOG_LABEL_PATTERN.test(label)
}

const DIALOG_LABEL_PARTS = /^dialog-([a-z]+(?:-[a-z]+)*)-\d+-\d+$/

/** The kind of the window with that label: `main`, a secondary window's kind, or null for anything else. */
export function windowKindOf(label: unknown): string | null {
  if (label === MAIN_WINDOW_LABEL) return MAIN_WINDOW_LABEL
  if (typeof label !== 'string') return null
  const parts = DIALOG_LABEL_PARTS.exec(label)
  return parts ? parts[1]! : null
}

/** A fresh label for a window of that kind; two in one millisecond differ by the random part. */
export function makeDialogWindowLabel(kind: string, now = Date.now(), random = Math.random()): string {
  return `dialog-${kind}-${now}-${Math.round(random * 1000)}`
}
