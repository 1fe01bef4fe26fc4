// Every subsystem's page and window views (web/<subsystem>/views/*.vue, or
// one folder deeper), handed by name to the page table's view registry. The
// core's own views are registered by the core.
import type { Component } from 'vue'
import { provideViews } from '../core/pages/views'

provideViews(import.meta.glob<Component>(['../*/views/*.vue', '../*/*/views/*.vue', '!../core/**'], { import: 'default' }))
