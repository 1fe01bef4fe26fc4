// The signed-in user's own stores (GET `stores/current`): the one read behind
// every "my stores" choice, whichever page offers it.
import { apiRequest } from './client'

/** The stores as a list (a paged answer's rows likewise; anything else none). */
export async function readCurrentStores<T = Record<string, unknown>>(): Promise<T[]> {
  const answer = await apiRequest<unknown>('stores/current')
  const data = (answer as { data?: unknown } | null)?.data
  return (Array.isArray(answer) ? answer : Array.isArray(data) ? data : []) as T[]
}
