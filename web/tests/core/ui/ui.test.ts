import { mount } from '@vue/test-utils'
import { afterEach, describe, expect, test } from 'vitest'
import { defineComponent, h, resolveComponent } from 'vue'
import { dialogAttrs, drawerAttrs } from '../../../core/ui/dialogAttrs'
import { beneathFixedPass, stickyPass } from '../../../core/ui/stickyColumns'
import { WebModeDialog } from '../../../core/ui/WebModeDialog'
import { WebModeDrawer } from '../../../core/ui/WebModeDrawer'
import { FakeHost, uninstallHost } from '../../helpers/fakeHost'

afterEach(() => {
  uninstallHost()
  document.body.innerHTML = ''
})

describe('dialog attributes', () => {
  test('desktop: given values, defaults and bare attributes', () => {
    expect(dialogAttrs({ title: 'x' }, true)).toEqual({
      title: 'x',
      appendToBody: false,
      modal: true,
      modalPenetrable: false,
      lockScroll: true,
      closeOnClickModal: true,
      modalClass: '',
      alignCenter: false,
    })
    expect(dialogAttrs({ 'append-to-body': '', modal: false, 'append-to': 42 }, true)).toMatchObject({ appendToBody: true, modal: false })
    expect(dialogAttrs({ 'append-to': 42 }, true)).not.toHaveProperty('appendTo')
    expect(dialogAttrs({ appendTo: '#host' }, true)).toMatchObject({ appendTo: '#host' })
  })

  test('browser: always on the body, no blocking mask, centred', () => {
    expect(dialogAttrs({ appendToBody: false, modal: true, 'modal-class': 'mine', alignCenter: false }, false)).toEqual({
      appendTo: 'body',
      appendToBody: true,
      modal: false,
      modalPenetrable: true,
      lockScroll: false,
      closeOnClickModal: false,
      modalClass: 'mine web-mode-dialog-overlay',
      alignCenter: true,
    })
  })
})

describe('drawer attributes', () => {
  test('drawer-only attributes go, size becomes width, classes are added', () => {
    const attrs = drawerAttrs({ size: 480, direction: 'rtl', 'with-header': true, title: '详情', class: ['a', { b: true }] }, true)
    expect(attrs).toMatchObject({
      width: 480,
      title: '详情',
      alignCenter: true,
      class: 'a b web-mode-drawer',
      bodyClass: 'el-drawer__body',
      headerClass: 'el-drawer__header',
      fullscreen: false,
      showClose: true,
    })
    for (const key of ['size', 'direction', 'with-header', 'withHeader']) expect(attrs).not.toHaveProperty(key)
  })

  test.each([
    [{}, { width: '30%' }],
    [{ size: '60%' }, { width: '60%' }],
    [{ class: 'is-desktop-window' }, { fullscreen: true }],
    [{ withHeader: false, title: 'x', showClose: true }, { showClose: false }],
  ])('%j', (given, expected) => expect(drawerAttrs(given, false)).toMatchObject(expected))

  test('without a header there is no title', () => {
    expect(drawerAttrs({ withHeader: false, title: 'x' }, true)).not.toHaveProperty('title')
  })
})

describe('registration under ElDialog and ElDrawer', () => {
  test('a template resolving ElDialog gets the replacement, rendered as a dialog on the body in a browser', async () => {
    const Page = defineComponent({
      setup: () => () => h(resolveComponent('ElDialog') as never, { modelValue: true, title: '对话框' }, { default: () => '正文' }),
    })
    const wrapper = mount(Page, { global: { components: { ElDialog: WebModeDialog, ElDrawer: WebModeDrawer } }, attachTo: document.body })
    await new Promise((r) => setTimeout(r, 0))
    const overlay = document.body.querySelector('.web-mode-dialog-overlay')
    expect(overlay).not.toBeNull()
    expect(overlay!.textContent).toContain('正文')
    wrapper.unmount()
  })

  test('desktop mode keeps the mask', async () => {
    new FakeHost().install('main')
    const wrapper = mount(WebModeDrawer, { attrs: { modelValue: true, title: '抽屉', appendToBody: true }, slots: { default: () => 'x' }, attachTo: document.body })
    await new Promise((r) => setTimeout(r, 0))
    expect(document.body.querySelector('.web-mode-dialog-overlay')).toBeNull()
    expect(document.body.querySelector('.el-dialog.web-mode-drawer')).not.toBeNull()
    wrapper.unmount()
  })
})

function table(html: string, cls = ''): HTMLElement {
  document.body.innerHTML = `<div class="el-table ${cls}"><div class="el-table__header-wrapper"><table><thead>${html}</thead></table></div><div class="el-table__body-wrapper"><table><tbody><tr>
    <td class="el-table_1_column_1"><label class="el-checkbox"></label></td><td class="el-table_1_column_2">b</td><td class="el-table_1_column_3">c</td></tr></tbody></table></div></div>`
  return document.querySelector('.el-table')!
}

describe('sticky table columns', () => {
  const headers = (first: string) =>
    `<tr><th class="el-table_1_column_1 ${first}">A</th><th class="el-table_1_column_2">B</th><th class="el-table_1_column_3"> 操作 </th></tr>`

  test('selection column, the next one at its width, and the 操作 column on the right', () => {
    const t = table(headers('el-table-column--selection'))
    const first = t.querySelector('th.el-table_1_column_1') as HTMLElement
    first.getBoundingClientRect = () => ({ width: 47.2 }) as DOMRect
    stickyPass()
    const td2 = t.querySelector('td.el-table_1_column_2') as HTMLElement
    expect(td2.classList.contains('el-table-fixed-column--left')).toBe(true)
    expect(td2.classList.contains('is-last-column')).toBe(true)
    expect(td2.style.left).toBe('48px')
    expect(t.querySelector('td.el-table_1_column_1')!.classList.contains('is-last-column')).toBe(false)
    const action = t.querySelector('td.el-table_1_column_3') as HTMLElement
    expect(action.classList.contains('el-table-fixed-column--right')).toBe(true)
    expect(action.classList.contains('is-first-column')).toBe(true)
    expect(action.style.right).toBe('0px')
  })

  test('a second pass undoes only its own marks; a column the table fixes itself is left alone', () => {
    const t = table(headers(''))
    for (const cell of t.querySelectorAll('.el-table_1_column_1')) cell.classList.add('el-table-fixed-column--left')
    stickyPass()
    stickyPass()
    const own = t.querySelector('th.el-table_1_column_1')!
    expect(own.hasAttribute('data-desktop-sticky-column')).toBe(false)
    expect(own.classList.contains('el-table-fixed-column--left')).toBe(true)
    // the body's checkbox makes the first column a selection column
    expect(t.querySelector('th.el-table_1_column_2')!.getAttribute('data-desktop-sticky-column')).toBe('left')
  })

  test('the operating report keeps its 操作 column in place; a table without column classes is untouched', () => {
    const t = table(headers(''), 'operating-report-table')
    stickyPass()
    expect(t.querySelector('th.el-table_1_column_3')!.hasAttribute('data-desktop-sticky-column')).toBe(false)
    document.body.innerHTML = '<div class="el-table"><table><thead><tr><th>A</th></tr></thead></table></div>'
    stickyPass()
    expect(document.body.querySelector('[data-desktop-sticky-column]')).toBeNull()
  })
})

describe('columns half under a kept column', () => {
  // header cells at [left, right) in a body 300 px wide with 500 px of columns; column 3 is kept on the right from 220
  function scrolled(columns: [number, number][], scrollWidth: number): HTMLElement {
    const heads = columns.map((_, i) => `<th class="el-table_1_column_${i + 1}${i === columns.length - 1 ? ' el-table-fixed-column--right' : ''}">h</th>`).join('')
    const cells = columns.map((_, i) => `<td class="el-table_1_column_${i + 1}"><div class="cell">c</div></td>`).join('')
    document.body.innerHTML = `<div class="el-table"><div class="el-table__header-wrapper"><table><thead><tr>${heads}</tr></thead></table></div>
      <div class="el-table__body-wrapper"><div class="el-scrollbar"><div class="el-scrollbar__wrap"><table><tbody><tr>${cells}</tr></tbody></table></div></div></div></div>`
    const wrap = document.querySelector('.el-scrollbar__wrap')!
    Object.defineProperty(wrap, 'scrollWidth', { value: scrollWidth })
    Object.defineProperty(wrap, 'clientWidth', { value: 300 })
    document.querySelectorAll('th').forEach((th, i) => (th.getBoundingClientRect = () => ({ left: columns[i]![0], right: columns[i]![1] }) as DOMRect))
    return document.querySelector('.el-table')!
  }
  const marked = (t: HTMLElement) => [...t.querySelectorAll('td')].map((td) => td.hasAttribute('data-beneath-fixed'))

  test.each([
    ['the column across the kept one\'s edge hides its text', [[0, 150], [150, 260], [220, 300]], 500, [false, true, false]],
    ['a column ending at the edge shows', [[0, 150], [150, 220], [220, 300]], 500, [false, false, false]],
    ['a table that fits marks nothing', [[0, 150], [150, 260], [220, 300]], 300, [false, false, false]],
  ] as [string, [number, number][], number, boolean[]][])('%s', (_, columns, scrollWidth, expected) => {
    const t = scrolled(columns, scrollWidth)
    beneathFixedPass()
    expect(marked(t)).toEqual(expected)
  })

  test('scrolled clear, the mark goes', () => {
    const t = scrolled([[0, 150], [150, 260], [220, 300]], 500)
    beneathFixedPass()
    t.querySelector('th')!.nextElementSibling!.getBoundingClientRect = () => ({ left: 100, right: 210 }) as DOMRect
    beneathFixedPass()
    expect(marked(t)).toEqual([false, false, false])
  })
})

describe('a page template compiled with the on-demand resolver', () => {
  test('<el-dialog> and <el-drawer> reach the replacements registered in the app', async () => {
    const { default: PageWithDialog } = await import('../../fixtures/PageWithDialog.vue')
    const wrapper = mount(PageWithDialog, {
      props: { open: true },
      global: { components: { ElDialog: WebModeDialog, ElDrawer: WebModeDrawer } },
      attachTo: document.body,
    })
    await new Promise((r) => setTimeout(r, 0))
    // the resolver still brings the other components in directly
    expect(wrapper.find('button.el-button').exists()).toBe(true)
    const overlays = document.body.querySelectorAll('.web-mode-dialog-overlay')
    expect(overlays).toHaveLength(2)
    const drawer = document.body.querySelector<HTMLElement>('.el-dialog.web-mode-drawer')!
    expect(drawer.textContent).toContain('抽屉正文')
    expect(drawer.style.getPropertyValue('--el-dialog-width')).toBe('480px')
    wrapper.unmount()
  })
})
