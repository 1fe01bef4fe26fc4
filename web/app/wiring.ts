// What the core is given from above before it boots: every subsystem's page
// and window views (web/<subsystem>/views/*.vue, or one folder deeper), by
// name, the shell's permission fallback for the navigation guard, what the
// shell shows from the folders above it (roles, brand, unread count) and the
// order list's preload. The core's own views are registered by the core.
//
// The stores behind the shell's sources are loaded on first use, so that they
// (and what they import) stay out of the entry script every window compiles.
import { getActivePinia } from 'pinia'
import type { Component } from 'vue'
import { provideViews } from '../core/pages/views'
import { setOrdersPreload } from '../core/router'
import { installShellAccess } from '../shell/access'
import { provideShellSources } from '../shell/sources'
import { lazyModule } from './lazyModule'

const enterprise = lazyModule(() => import('../enterprise/store'))
const messages = lazyModule(() => import('../messages/store'))
const orders = lazyModule(() => import('../orders/store'))
// The roles' owner tells apps apart; each app has its own store container.
const NO_APP = {}

provideViews(import.meta.glob<Component>(['../*/views/*.vue', '../*/*/views/*.vue', '!../core/**'], { import: 'default' }))
provideShellSources({
  prepare: () => Promise.all([enterprise.load(), messages.load()]),
  roles: {
    load: () => enterprise.with((module) => module.useEnterpriseStore().loadRoles()),
    held: () =>
      (enterprise.get()?.useEnterpriseStore().rows('enterprise-roles') ?? []).map((row) => ({
        id: row.id,
        permission_codes: row.permission_codes as string[] | undefined,
      })),
    owner: () => getActivePinia() ?? NO_APP,
  },
  brand: {
    load: () => enterprise.with((module) => module.useEnterpriseStore().loadEnterpriseInfo()),
    name: () => {
      const info = enterprise.get()?.useEnterpriseStore().enterpriseInfo
      return info?.short_name || info?.name || ''
    },
    logo: () => enterprise.get()?.useEnterpriseStore().enterpriseInfo.logo ?? '',
  },
  unread: {
    count: () => messages.get()?.useMessageStore().unreadCount ?? 0,
    refresh: () => messages.with((module) => module.useMessageStore().refreshUnreadCount()),
  },
})
installShellAccess()
setOrdersPreload(() => orders.with((module) => module.useOrderStore().loadOrders()))
