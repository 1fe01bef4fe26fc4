// The route-type form sends one key per opened form: a failed save and its retry share it,
// a saved or reset form starts with a new one.
import { mount } from '@vue/test-utils'
import { expect, test, vi } from 'vitest'
import TypeSettings from '../../products/components/TourProductTypeSettingsDialog.vue'
import type { TourType } from '../../products/types'
import { waitUntil } from '../helpers/wait'

test('a retry of the same form keeps its key; the next form has another', async () => {
  let fails = 1
  const save = vi.fn(async (t: Partial<TourType>, _key: string): Promise<TourType> => {
    if (fails-- > 0) throw new Error('超时')
    return { id: 't1', name: String(t.name), code: String(t.code), sort: 0 }
  })
  const w = mount(TypeSettings, { props: { types: [], save, remove: async () => undefined }, attachTo: document.body })
  const fill = async () => {
    await w.find('.type-settings__name input').setValue('亲子')
    await w.find('.type-settings__code input').setValue('family')
  }
  const press = async (n: number) => {
    await w.find('.type-settings__save').trigger('click')
    await waitUntil(`save ${n}`, () => expect(save).toHaveBeenCalledTimes(n))
  }
  await fill()
  await press(1)
  await press(2)
  await waitUntil('saved', () => expect((w.find('.type-settings__name input').element as HTMLInputElement).value).toBe(''))
  await fill()
  await press(3)
  const keys = save.mock.calls.map((c) => c[1])
  expect(keys[0]).toMatch(/^tour-types:/)
  expect([keys[1], keys[2] === keys[0]]).toEqual([keys[0], false])
  w.unmount()
})
