// Lint rule: unit tests wait for a condition or an event (tests/helpers/wait.ts,
// FakeHost.next), never for a time. vi.waitFor and vi.waitUntil give up after
// their own second whatever the case limit, and a promise that resolves from a
// setTimeout is a sleep whose outcome depends on the machine's speed. A
// zero-delay timeout only yields a turn and is allowed.

const isViWait = (callee) =>
  callee.type === 'MemberExpression' &&
  callee.object.type === 'Identifier' &&
  callee.object.name === 'vi' &&
  callee.property.type === 'Identifier' &&
  (callee.property.name === 'waitFor' || callee.property.name === 'waitUntil')

const isSetTimeout = (callee) =>
  (callee.type === 'Identifier' && callee.name === 'setTimeout') ||
  (callee.type === 'MemberExpression' && callee.property.type === 'Identifier' && callee.property.name === 'setTimeout' &&
    callee.object.type === 'Identifier' && (callee.object.name === 'globalThis' || callee.object.name === 'window'))

const isZero = (node) => node && node.type === 'Literal' && node.value === 0

/** The nodes below `node` (not into nested functions other than arrow callbacks). */
function* walk(node) {
  if (!node || typeof node.type !== 'string') return
  yield node
  for (const [key, value] of Object.entries(node)) {
    if (key === 'parent') continue
    if (Array.isArray(value)) for (const child of value) yield* walk(child)
    else if (value && typeof value.type === 'string') yield* walk(value)
  }
}

export const testWaits = {
  meta: {
    type: 'problem',
    docs: { description: 'unit tests wait for a condition or an event, not with vi.waitFor or a setTimeout sleep' },
    schema: [],
    messages: {
      viWait: 'vi.{{name}} gives up after its own short default: use waitUntil() from tests/helpers/wait.ts',
      sleep: 'a promise resolved by setTimeout is a sleep: wait for the condition (waitUntil), the event (FakeHost.next) or a barrier',
    },
  },
  create(context) {
    return {
      CallExpression(node) {
        if (isViWait(node.callee)) context.report({ node, messageId: 'viWait', data: { name: node.callee.property.name } })
      },
      NewExpression(node) {
        if (node.callee.type !== 'Identifier' || node.callee.name !== 'Promise') return
        const [executor] = node.arguments
        if (!executor || (executor.type !== 'ArrowFunctionExpression' && executor.type !== 'FunctionExpression')) return
        for (const inner of walk(executor.body)) {
          if (inner.type === 'CallExpression' && isSetTimeout(inner.callee) && !isZero(inner.arguments[1])) {
            context.report({ node: inner, messageId: 'sleep' })
          }
        }
      },
    }
  },
}

export default { rules: { 'test-waits': testWaits } }
