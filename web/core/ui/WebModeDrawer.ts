import { ElDialog } from 'element-plus/es'
import 'element-plus/es/components/dialog/style/css'
import { computed, defineComponent, h } from 'vue'
import { isDesktopRuntime } from '../desktop/bridge'
import { drawerAttrs } from './dialogAttrs'
import { readBoolean } from './attrs'

/** The drawer every page gets under the name ElDrawer: drawn as a centred dialog, never sliding. */
export const WebModeDrawer = defineComponent({
  name: 'WebModeDrawer',
  inheritAttrs: false,
  setup(_props, { attrs, slots }) {
    const withHeader = computed(() => readBoolean(attrs, 'withHeader', true))
    return () => {
      const passed = { ...slots }
      if (!withHeader.value) delete passed.header
      return h(ElDialog, drawerAttrs(attrs, isDesktopRuntime()), passed)
    }
  },
})
