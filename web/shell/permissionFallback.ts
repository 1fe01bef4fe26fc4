// The shell's effective permission codes, the fallback list of its checks.
import { computed, type ComputedRef } from 'vue'
import { useSessionStore } from '../core/session/store'
import { useEnterpriseStore } from '../enterprise/store'
import { effectivePermissionCodes } from './menu'

export function useShellPermissionFallback(): ComputedRef<string[]> {
  const session = useSessionStore()
  const enterprise = useEnterpriseStore()
  return computed(() =>
    effectivePermissionCodes(
      session.user,
      enterprise.rows('enterprise-roles').map((row) => ({ id: row.id, permission_codes: row.permission_codes as string[] | undefined })),
    ),
  )
}
