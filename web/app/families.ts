// Joins API families into one flat object of named operations. Two families
// naming the same operation would silently let the later one win, so that is
// refused instead.

type Operation = (...args: never[]) => unknown
export type ApiFamily = Readonly<Record<string, Operation>>

type Joined<F extends Record<string, ApiFamily>> = (F[keyof F] extends infer U ? (U extends unknown ? (x: U) => void : never) : never) extends (
  x: infer I,
) => void
  ? I
  : never

export function joinApiFamilies<F extends Record<string, ApiFamily>>(families: F): Joined<F> {
  const joined: Record<string, Operation> = {}
  const ownerOf = new Map<string, string>()
  for (const [family, operations] of Object.entries(families)) {
    for (const [name, operation] of Object.entries(operations)) {
      const first = ownerOf.get(name)
      if (first !== undefined) throw new Error(`API operation ${name} is defined by both the ${first} and the ${family} family`)
      ownerOf.set(name, family)
      joined[name] = operation
    }
  }
  return Object.freeze(joined) as Joined<F>
}
