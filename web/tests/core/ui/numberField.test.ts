import { mount } from '@vue/test-utils'
import { afterEach, describe, expect, test } from 'vitest'
import { defineComponent, h, nextTick, ref } from 'vue'
import NumberField from '../../../core/ui/NumberField.vue'
import { numberFieldValue, numberRefusal, roundedNumber } from '../../../core/ui/numberField'

afterEach(() => {
  document.body.innerHTML = ''
})

// a form holding the field's value as v-model does
function form(start: number | null, props: Record<string, unknown> = {}) {
  const value = ref<number | null>(start)
  const Host = defineComponent({
    setup: () => () => h(NumberField, { ...props, modelValue: value.value, 'onUpdate:modelValue': (v: number | null) => (value.value = v) }),
  })
  const wrapper = mount(Host, { attachTo: document.body })
  return { value, wrapper, input: () => wrapper.find('input') }
}

describe('NumberField', () => {
  test.each([
    ['below the range', '0', 0],
    ['above the range', '366', 366],
    ['a fraction', '49.6', 49.6],
    ['a negative', '-1', -1],
    ['above a limit by a fraction', '5000.4', 5000.4],
    ['emptied', '', null],
    ['blanks only', '  ', null],
    ['not a number', '12a', Number.NaN],
    ['a sign alone', '-', Number.NaN],
  ])('%s: the model keeps what was typed, also after leaving', async (_case, typed, kept) => {
    const f = form(30)
    await f.input().trigger('focus')
    await f.input().setValue(typed)
    expect(f.value.value).toEqual(kept)
    await f.input().trigger('blur')
    await nextTick()
    expect(f.value.value).toEqual(kept)
    expect((f.input().element as HTMLInputElement).value).toBe(typed)
  })

  test('a value set by the form shows; one changed while typing shows on leaving', async () => {
    const f = form(null)
    expect((f.input().element as HTMLInputElement).value).toBe('')
    f.value.value = 200
    await nextTick()
    expect((f.input().element as HTMLInputElement).value).toBe('200')
    await f.input().trigger('focus')
    await f.input().setValue('9')
    f.value.value = 5
    await nextTick()
    expect((f.input().element as HTMLInputElement).value).toBe('9')
    await f.input().trigger('blur')
    await nextTick()
    expect((f.input().element as HTMLInputElement).value).toBe('5')
  })

  test('where the form rounds on saving, the rounded value shows beside what was typed', async () => {
    const f = form(200, { round: 0, unit: '米' })
    const note = () => f.wrapper.find('.number-field__rounding')
    expect(note().exists()).toBe(false)
    await f.input().setValue('50.4')
    expect(f.value.value).toBe(50.4)
    expect(note().text()).toBe('将按 50 米保存')
    await f.input().setValue('60')
    expect(note().exists()).toBe(false)
  })
})

describe('number text and checks', () => {
  test.each([
    ['12', 12], [' 12.50 ', 12.5], ['.5', 0.5], ['+3', 3], ['-0.25', -0.25], ['', null],
    ['1,000', Number.NaN], ['1e3', Number.NaN], ['abc', Number.NaN], ['.', Number.NaN],
  ])('%j reads as %s', (text, value) => {
    expect(numberFieldValue(text)).toEqual(value)
  })

  test.each([
    [1.005, 2, 1.01], [2.5, 0, 3], [-2.5, 0, -3], [50.4, 0, 50], [12.345, 2, 12.35],
  ])('%s rounded to %s places is %s', (value, places, rounded) => {
    expect(roundedNumber(value, places)).toBe(rounded)
  })

  const days = { label: '无跟进回收天数', min: 1, max: 365, required: true, message: '无跟进回收天数必须在 1 至 365 天之间' }
  test.each([
    [0, days, days.message], [366, days, days.message], [null, days, days.message], ['', days, days.message], [Number.NaN, days, days.message],
    [1, days, null], [365, days, null],
    [-1, { label: '每日领取上限', min: 0, max: 999 }, '每日领取上限必须在 0 至 999 之间'],
    [null, { label: '排序', min: 0 }, null],
    [null, { label: '排序', required: true }, '请输入排序'],
    [-1, { label: '排序', min: 0 }, '排序不能小于 0'],
    [2.5, { label: '数量', min: 1, decimals: 0 }, '数量必须是整数'],
    [1.234, { label: '金额', decimals: 2 }, '金额最多保留 2 位小数'],
    [1.23, { label: '金额', decimals: 2 }, null],
    ['3', { label: '数量' }, '数量必须是数字'],
  ])('%s against %j: %s', (value, rule, refusal) => {
    expect(numberRefusal(value, rule)).toBe(refusal)
  })
})
