// The decoded payload of an order window, when it is an object.
import { computed, type ComputedRef } from 'vue'
import { useRoute } from 'vue-router'
import { decodeDialogPayload } from '../shell/windows/payload'

type Doc = Record<string, unknown>
export const isDoc = (v: unknown): v is Doc => !!v && typeof v === 'object' && !Array.isArray(v)

export function useOrderWindowPayload(): ComputedRef<Doc | null> {
  const route = useRoute()
  return computed(() => {
    const value = decodeDialogPayload(route.query.payload)
    return isDoc(value) ? value : null
  })
}
