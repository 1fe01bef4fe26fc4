// The one error text: what a failure says to the person, its own message or the fixed text.

/** The error's own message (a thrown text likewise), or the fixed text when it has none but blanks. */
export function errorText(error: unknown, fallback: string): string {
  if (error instanceof Error && error.message.trim()) return error.message
  if (typeof error === 'string' && error.trim()) return error
  return fallback
}
