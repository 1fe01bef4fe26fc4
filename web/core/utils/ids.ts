// The one identifier check before an id reaches a path or is taken from a window.

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[1-5][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i

/** A well-formed UUID (versions 1 to 5, RFC variant), exactly as given: no blanks around it. */
export function isUuid(value: unknown): value is string {
  return typeof value === 'string' && UUID.test(value)
}
