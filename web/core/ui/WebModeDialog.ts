import { ElDialog } from 'element-plus/es'
import 'element-plus/es/components/dialog/style/css'
import { defineComponent, h } from 'vue'
import { isDesktopRuntime } from '../desktop/bridge'
import { dialogAttrs } from './dialogAttrs'

/** The dialog every page gets under the name ElDialog: floating and non-blocking in a browser. */
export const WebModeDialog = defineComponent({
  name: 'WebModeDialog',
  inheritAttrs: false,
  setup(_props, { attrs, slots }) {
    return () => h(ElDialog, dialogAttrs(attrs, isDesktopRuntime()), slots)
  },
})
