// Reading component attributes the way a template wrote them (camelCase or
// kebab-case), with the bare-attribute rule for booleans.
export type Attrs = Record<string, unknown>

export function kebab(name: string): string {
  return name.replace(/[A-Z]/g, (c) => `-${c.toLowerCase()}`)
}

export function hasAttr(attrs: Attrs, name: string): boolean {
  return name in attrs || kebab(name) in attrs
}

export function readAttr(attrs: Attrs, name: string): unknown {
  if (name in attrs) return attrs[name]
  return attrs[kebab(name)]
}

/** Absent: the default; a bare attribute (empty value): true; otherwise its truth value. */
export function readBoolean(attrs: Attrs, name: string, fallback: boolean): boolean {
  if (!hasAttr(attrs, name)) return fallback
  const value = readAttr(attrs, name)
  if (value === '') return true
  return Boolean(value)
}

export function withoutAttrs(attrs: Attrs, names: readonly string[]): Attrs {
  const drop = new Set(names.flatMap((name) => [name, kebab(name)]))
  return Object.fromEntries(Object.entries(attrs).filter(([key]) => !drop.has(key)))
}
