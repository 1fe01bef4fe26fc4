import { defineComponent, h } from 'vue'
import { isDesktopRuntime } from '../desktop/bridge'
import { dialogPart } from './dialogPart'
import { dialogAttrs } from './dialogAttrs'

/** The dialog every page gets under the name ElDialog: floating and non-blocking in a browser. */
export const WebModeDialog = defineComponent({
  name: 'WebModeDialog',
  inheritAttrs: false,
  setup(_props, { attrs, slots }) {
    return () => {
      const dialog = dialogPart()
      return dialog ? h(dialog, dialogAttrs(attrs, isDesktopRuntime()), slots) : null
    }
  },
})
