import { computed, defineComponent, h } from 'vue'
import { isDesktopRuntime } from '../desktop/bridge'
import { dialogPart } from './dialogPart'
import { drawerAttrs } from './dialogAttrs'
import { readBoolean } from './attrs'

/** The drawer every page gets under the name ElDrawer: drawn as a centred dialog, never sliding. */
export const WebModeDrawer = defineComponent({
  name: 'WebModeDrawer',
  inheritAttrs: false,
  setup(_props, { attrs, slots }) {
    const withHeader = computed(() => readBoolean(attrs, 'withHeader', true))
    return () => {
      const dialog = dialogPart()
      if (!dialog) return null
      const passed = { ...slots }
      if (!withHeader.value) delete passed.header
      return h(dialog, drawerAttrs(attrs, isDesktopRuntime()), passed)
    }
  },
})
