// What a form lets the user edit, read from its own template, and which of
// those fields its request body ignores: a field the form shows as editable
// must change the body when it changes.
import { parse } from 'vue/compiler-sfc'

type Node = { type: number; tag?: string; props?: Prop[]; children?: Node[]; branches?: Node[] }
type Prop = { type: number; name: string; arg?: { content?: string }; exp?: { content?: string }; value?: { content?: string } }

const ELEMENT = 1
const ATTRIBUTE = 6
const DIRECTIVE = 7

/** A template expression's value for `scope` (the component's state as the template sees it). */
function evaluate(expression: string, scope: Record<string, unknown>): unknown {
  const names = new Proxy(scope, {
    has: (target, key) => key in target || !(key in globalThis),
    get: (target, key) => {
      if (key === Symbol.unscopables) return undefined
      if (key in target) return target[key as string]
      throw new Error(`the scope has no ${String(key)} (for ${expression})`)
    },
  })
  return new Function('names', `with (names) { return (${expression}) }`)(names)
}

/** A control that cannot be edited: a plain or true `disabled` / `readonly` (bound ones read in `scope` when given). */
function locked(props: readonly Prop[], scope?: Record<string, unknown>): boolean {
  return props.some((p) => {
    const name = p.type === ATTRIBUTE ? p.name : p.type === DIRECTIVE && p.name === 'bind' ? p.arg?.content : undefined
    if (name !== 'disabled' && name !== 'readonly') return false
    if (p.type === ATTRIBUTE) return p.value?.content !== 'false'
    const expression = p.exp?.content?.trim() ?? ''
    return scope ? !!evaluate(expression, scope) : expression === 'true'
  })
}

/** The element's `v-if` / `v-else-if` / `v-else`, if any. */
function conditionOf(node: Node): { kind: string; expression: string } | null {
  const p = node.props?.find((x) => x.type === DIRECTIVE && (x.name === 'if' || x.name === 'else-if' || x.name === 'else'))
  return p ? { kind: p.name, expression: p.exp?.content ?? '' } : null
}

/**
 * The fields of `model` bound with `v-model="model.field"` (or `v-model:x`) in
 * the template of a component's source (import it with `?raw`), leaving out
 * controls that are always disabled or read-only. Each field once, in order.
 * Given `scope` (the names the template reads, as it sees them), only what
 * that state shows: `v-if` chains and bound `disabled` / `readonly` are read in it.
 */
export function editableFields(source: string, model = 'form', scope?: Record<string, unknown>): string[] {
  const { descriptor, errors } = parse(source)
  if (errors.length || !descriptor.template) throw new Error('no template to read')
  const pattern = new RegExp(`^\\s*${model.replace(/[.$]/g, '\\$&')}\\.([A-Za-z_$][\\w$]*)`)
  const found: string[] = []
  const walk = (node: Node) => {
    const bound = node.props?.some((p) => p.type === DIRECTIVE && p.name === 'model')
    if (node.type === ELEMENT && node.props && bound && !locked(node.props, scope)) {
      for (const p of node.props) {
        if (p.type !== DIRECTIVE || p.name !== 'model') continue
        const field = pattern.exec(p.exp?.content ?? '')?.[1]
        if (field && !found.includes(field)) found.push(field)
      }
    }
    let taken = false
    for (const child of [...(node.children ?? []), ...(node.branches ?? [])]) {
      const condition = scope && child.type === ELEMENT ? conditionOf(child) : null
      if (condition) {
        if (condition.kind === 'if') taken = false
        const shown: boolean = !taken && (condition.kind === 'else' || !!evaluate(condition.expression, scope!))
        taken ||= shown
        if (!shown) continue
      }
      walk(child)
    }
  }
  walk(descriptor.template.ast as unknown as Node)
  if (found.length === 0) throw new Error(`no v-model on ${model}.* found`)
  return found
}

/** Another value of the same kind, different from `value`. */
export function another(value: unknown): unknown {
  if (typeof value === 'number') return value + 1
  if (typeof value === 'boolean') return !value
  if (Array.isArray(value)) return [...value, value.length && typeof value[0] === 'number' ? 7 : 'x7']
  if (value === null || value === undefined) return '7'
  if (typeof value === 'string') return value === '' ? '7' : `${value}7`
  return { ...(value as object), changed: 7 }
}

/**
 * The fields whose change leaves the body as it was. Each field of `form` is
 * set in turn to `vary[field]` (else `another` of its value), the body built,
 * and the field set back; `form` may be a reactive form of a mounted component.
 * A body given as text is the builder's refusal and fails the check.
 */
export async function fieldsMissingFromBody(
  fields: readonly string[],
  form: Record<string, unknown>,
  body: () => unknown | Promise<unknown>,
  vary: Record<string, unknown> = {},
): Promise<string[]> {
  // a builder answers a refusal as text: a changed value must still give a body
  const built = async (changed: string) => {
    const made = await body()
    if (typeof made === 'string') throw new Error(`${changed || 'the draft'} refused: ${made}`)
    return JSON.stringify(made)
  }
  const before = await built('')
  const missing: string[] = []
  for (const field of fields) {
    if (!(field in form)) throw new Error(`the form has no field ${field}`)
    const kept = form[field]
    form[field] = field in vary ? vary[field] : another(kept)
    try {
      if ((await built(field)) === before) missing.push(field)
    } finally {
      form[field] = kept
    }
  }
  return missing
}

/** The keys of an action form's fields that the user can change: not disabled, and shown for `values` when given. */
export function editableActionFields(
  fields: readonly { key: string; disabled?: boolean; visibleWhen?: { key: string; value: unknown } }[],
  values?: Record<string, unknown>,
): string[] {
  return fields.filter((f) => !f.disabled && (!values || !f.visibleWhen || values[f.visibleWhen.key] === f.visibleWhen.value)).map((f) => f.key)
}
