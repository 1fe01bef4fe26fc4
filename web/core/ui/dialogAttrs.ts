// The attribute rules of the dialog and drawer replacements, kept apart from
// the components so they can be tested as tables.
import { normalizeClass } from 'vue'
import { readAttr, readBoolean, withoutAttrs, type Attrs } from './attrs'

const OVERLAY_CLASS = 'web-mode-dialog-overlay'

const SHARED = ['appendTo', 'appendToBody', 'modal', 'modalPenetrable', 'lockScroll', 'closeOnClickModal', 'modalClass'] as const

function appendTarget(value: unknown): string | Element | undefined {
  if (typeof value === 'string') return value
  if (typeof Element !== 'undefined' && value instanceof Element) return value
  return undefined
}

function sharedAttrs(attrs: Attrs, desktop: boolean): Attrs {
  const modalClass = String(readAttr(attrs, 'modalClass') ?? '').trim()
  if (desktop) {
    const result: Attrs = {
      appendToBody: readBoolean(attrs, 'appendToBody', false),
      modal: readBoolean(attrs, 'modal', true),
      modalPenetrable: readBoolean(attrs, 'modalPenetrable', false),
      lockScroll: readBoolean(attrs, 'lockScroll', true),
      closeOnClickModal: readBoolean(attrs, 'closeOnClickModal', true),
      modalClass,
    }
    const target = appendTarget(readAttr(attrs, 'appendTo'))
    if (target !== undefined) result.appendTo = target
    return result
  }
  return {
    appendTo: 'body',
    appendToBody: true,
    modal: false,
    modalPenetrable: true,
    lockScroll: false,
    closeOnClickModal: false,
    modalClass: modalClass ? `${modalClass} ${OVERLAY_CLASS}` : OVERLAY_CLASS,
  }
}

export function dialogAttrs(attrs: Attrs, desktop: boolean): Attrs {
  return {
    ...withoutAttrs(attrs, [...SHARED, 'alignCenter']),
    ...sharedAttrs(attrs, desktop),
    alignCenter: desktop ? readBoolean(attrs, 'alignCenter', false) : true,
  }
}

const DRAWER_ONLY = ['direction', 'modalFade', 'onResize', 'onResizeStart', 'onResizeEnd', 'resizable', 'size', 'withHeader'] as const

function addClass(value: unknown, extra: string): string {
  const base = normalizeClass(value)
  return base ? `${base} ${extra}` : extra
}

export function drawerAttrs(attrs: Attrs, desktop: boolean): Attrs {
  const withHeader = readBoolean(attrs, 'withHeader', true)
  const size = readAttr(attrs, 'size')
  const classList = addClass(readAttr(attrs, 'class'), 'web-mode-drawer')
  const rest = withoutAttrs(attrs, [
    ...DRAWER_ONLY,
    ...SHARED,
    'alignCenter',
    'bodyClass',
    'headerClass',
    'class',
    'fullscreen',
    'showClose',
    'title',
    'width',
  ])
  const result: Attrs = {
    ...rest,
    ...sharedAttrs(attrs, desktop),
    alignCenter: true,
    bodyClass: addClass(readAttr(attrs, 'bodyClass'), 'el-drawer__body'),
    headerClass: addClass(readAttr(attrs, 'headerClass'), 'el-drawer__header'),
    class: classList,
    fullscreen: classList.split(/\s+/).includes('is-desktop-window') ? true : readBoolean(attrs, 'fullscreen', false),
    showClose: withHeader ? readBoolean(attrs, 'showClose', true) : false,
    width: typeof size === 'number' || typeof size === 'string' ? size : '30%',
  }
  if (withHeader && readAttr(attrs, 'title') !== undefined) result.title = readAttr(attrs, 'title')
  return result
}
