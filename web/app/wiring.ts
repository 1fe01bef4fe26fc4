// What the core is given from above before it boots: every subsystem's page
// and window views (web/<subsystem>/views/*.vue, or one folder deeper), by
// name, the shell's permission fallback for the navigation guard, what the
// shell shows from the folders above it (roles, brand, unread count) and the
// order list's preload. The core's own views are registered by the core.
import type { Component } from 'vue'
import { provideViews } from '../core/pages/views'
import { installOrdersPreload } from '../orders/preload'
import { useEnterpriseStore } from '../enterprise/store'
import { useMessageStore } from '../messages/store'
import { installShellAccess } from '../shell/access'
import { provideShellSources } from '../shell/sources'

provideViews(import.meta.glob<Component>(['../*/views/*.vue', '../*/*/views/*.vue', '!../core/**'], { import: 'default' }))
provideShellSources({
  roles: {
    load: () => useEnterpriseStore().loadRoles(),
    held: () => useEnterpriseStore().rows('enterprise-roles').map((row) => ({ id: row.id, permission_codes: row.permission_codes as string[] | undefined })),
    owner: () => useEnterpriseStore(),
  },
  brand: {
    load: () => useEnterpriseStore().loadEnterpriseInfo(),
    name: () => useEnterpriseStore().enterpriseInfo.short_name || useEnterpriseStore().enterpriseInfo.name,
    logo: () => useEnterpriseStore().enterpriseInfo.logo,
  },
  unread: {
    count: () => useMessageStore().unreadCount,
    refresh: () => useMessageStore().refreshUnreadCount(),
  },
})
installShellAccess()
installOrdersPreload()
