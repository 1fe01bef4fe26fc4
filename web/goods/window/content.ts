// The bodies of the goods window's modes, by mode. A form body exposes `submit`, which runs
// its checks and its action and gives the action with its answer (the frame then sends the
// reload notices); a detail body does its own work. A mode without a body shows the frame's
// not-found text.
import { defineAsyncComponent, type Component } from 'vue'
import type { GoodsAction } from '../dialogActions'
import type { GoodsWindowMode, GoodsWindowPayload } from './modes'

export interface GoodsWindowBodyProps {
  payload: GoodsWindowPayload
  /** The record the mode read, when it reads one. */
  record: Record<string, unknown> | null
  /** Requests go through `main`. */
  bridge: boolean
}

export interface GoodsFormBody {
  submit: () => Promise<{ action: GoodsAction; data: unknown; createdOrderID?: string }>
}

const lazy = (load: () => Promise<{ default: Component }>) => defineAsyncComponent(load)

export const GOODS_WINDOW_BODIES: Partial<Record<GoodsWindowMode, Component>> = {
  'category-management': lazy(() => import('../components/GoodsCategoryManagementWorkspace.vue')),
}
