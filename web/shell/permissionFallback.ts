// The shell's effective permission codes, the fallback list of its checks
// (the guard uses the same list, see access.ts).
import { computed, type ComputedRef } from 'vue'
import { useSessionStore } from '../core/session/store'
import { heldFallbackCodes } from './access'

export function useShellPermissionFallback(): ComputedRef<string[]> {
  const session = useSessionStore()
  return computed(() => heldFallbackCodes(session.user))
}
