// Window labels: `main`, or `dialog-<kind>-<ms>-<random>` for a secondary window.

export const MAIN_WINDOW_LABEL = 'main'
export const DIALOG_KIND_PATTERN = /^[a-z]+(?:-[a-z]+)*$/
/** The only labels the main window answers to. */
export const DIALOG_LABEL_PATTERN = /^dialog-[a-z-]+-\d+-\d+$/

export function isDialogWindowLabel(label: unknown): label is string {
  return typeof label === 'string' && DIALOG_LABEL_PATTERN.test(label)
}

/** A fresh label for a window of that kind; two in one millisecond differ by the random part. */
export function makeDialogWindowLabel(kind: string, now = Date.now(), random = Math.random()): string {
  return `dialog-${kind}-${now}-${Math.round(random * 1000)}`
}
