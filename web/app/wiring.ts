// What the core is given from above before it boots: every subsystem's page
// and window views (web/<subsystem>/views/*.vue, or one folder deeper), by
// name, the shell's permission fallback for the navigation guard and the
// order list's preload. The core's own views are registered by the core.
import type { Component } from 'vue'
import { provideViews } from '../core/pages/views'
import { installOrdersPreload } from '../orders/preload'
import { installShellAccess } from '../shell/access'

provideViews(import.meta.glob<Component>(['../*/views/*.vue', '../*/*/views/*.vue', '!../core/**'], { import: 'default' }))
installShellAccess()
installOrdersPreload()
