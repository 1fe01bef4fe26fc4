// What the shell shows that folders above it own, handed in once by the app's
// wiring (app/wiring.ts) so that the shell imports none of them: the roles
// behind the permission fallback, the agency's brand and the unread count.
export interface RoleRow {
  id: string
  permission_codes?: string[]
}

export interface ShellSources {
  /** Loads the code behind the sources, so that the shell shows them at once (the sign-in starts it). */
  prepare(): Promise<unknown>
  /** Loads the roles; `owner()` tells apps apart (the store instance holding them). */
  roles: { load(): Promise<unknown>; held(): RoleRow[]; owner(): object }
  brand: { load(): Promise<unknown>; name(): string; logo(): string }
  unread: { count(): number; refresh(): Promise<unknown> }
}

let sources: ShellSources | null = null

export function provideShellSources(given: ShellSources): void {
  sources = given
}

export function shellSources(): ShellSources {
  if (!sources) throw new Error('the shell has no sources: app/wiring.ts provides them before boot')
  return sources
}
