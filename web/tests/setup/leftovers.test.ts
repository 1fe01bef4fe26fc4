// A page a file left mounted must not act in the next file of its worker.
import { mount } from '@vue/test-utils'
import { expect, test, vi } from 'vitest'
import { defineComponent, h, onBeforeUnmount, onMounted } from 'vue'
import { undoLeftovers } from '../helpers/leftovers'

test('what a file left mounted is unmounted: its listeners stop; also beside one it unmounted itself', () => {
  const heard = vi.fn()
  const Listening = defineComponent({
    setup() {
      const listen = () => heard()
      onMounted(() => window.addEventListener('focus', listen))
      onBeforeUnmount(() => window.removeEventListener('focus', listen))
      return () => h('p', '铃')
    },
  })
  mount(Listening)
  mount(Listening).unmount()
  window.dispatchEvent(new Event('focus'))
  expect(heard).toHaveBeenCalledTimes(1)
  undoLeftovers()
  window.dispatchEvent(new Event('focus'))
  expect(heard).toHaveBeenCalledTimes(1)
})
