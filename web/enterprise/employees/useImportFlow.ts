// The state of one import, shared by the window and the in-page dialog: the chosen file, the
// default store, the last preview and the last import. Only `send` differs (the bridge or the server).
import { computed, reactive } from 'vue'
import { newFormKey } from '../../engine/moduleActionBridge'
import { toast } from '../../shell/workbench/toast'
import {
  base64OfDataUrl,
  importFileProblem,
  importMessage,
  normalizePreview,
  previewMessage,
  TEXT_FIX_ERRORS,
  TEXT_NO_FILE,
  TEXT_READ_FAILED,
  type ImportPreview,
  type ImportResult,
} from './importRules'

export interface ImportAnswer {
  success: boolean
  message: string
  preview?: ImportPreview
  imported?: number
}

/** `key`: the chosen file's import key (empty for a preview), the same on every try of that import. */
export type ImportSender = (action: 'preview' | 'import', file: { name: string; base64: string }, defaultStoreID: string, key: string) => Promise<ImportAnswer>

/** Reads a file as a `data:` URL and keeps the part after the first comma. */
export function readFileBase64(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader()
    reader.onload = () => {
      const base64 = base64OfDataUrl(reader.result)
      if (base64 === null) reject(new Error(TEXT_READ_FAILED))
      else resolve(base64)
    }
    reader.onerror = () => reject(new Error(TEXT_READ_FAILED))
    reader.readAsDataURL(file)
  })
}

export function useImportFlow(send: ImportSender, defaultStoreID = '') {
  const state = reactive({
    fileName: '',
    base64: '',
    defaultStoreID,
    preview: null as ImportPreview | null,
    result: null as ImportResult | null,
    busy: '' as '' | 'preview' | 'import',
    // one per chosen file: a retried import (after a time-out) is written once
    key: '',
  })
  const hasFile = computed(() => Boolean(state.fileName))
  const mayImport = computed(() => hasFile.value && !(state.preview && state.preview.errors > 0))

  async function choose(file: File | undefined): Promise<void> {
    if (!file) return
    const problem = importFileProblem(file)
    if (problem) return void toast('warning', problem)
    try {
      const base64 = await readFileBase64(file)
      Object.assign(state, { fileName: file.name, base64, preview: null, result: null, key: newFormKey('employee-import') })
    } catch {
      toast('error', TEXT_READ_FAILED)
    }
  }

  async function preview(): Promise<void> {
    if (state.busy) return
    if (!hasFile.value) return void toast('warning', TEXT_NO_FILE)
    state.busy = 'preview'
    try {
      const answer = await send('preview', { name: state.fileName, base64: state.base64 }, state.defaultStoreID ?? '', '')
      if (!answer.success) return void toast('error', answer.message)
      const p = normalizePreview(answer.preview)
      state.preview = p
      toast(p.errors > 0 ? 'warning' : 'success', answer.message || previewMessage(p))
    } finally {
      state.busy = ''
    }
  }

  async function run(): Promise<void> {
    if (state.busy) return
    if (!hasFile.value) return void toast('warning', TEXT_NO_FILE)
    if (!state.preview) return preview()
    if (state.preview.errors > 0) return void toast('warning', TEXT_FIX_ERRORS)
    state.busy = 'import'
    try {
      const answer = await send('import', { name: state.fileName, base64: state.base64 }, state.defaultStoreID ?? '', state.key)
      if (!answer.success) return void toast('error', answer.message)
      state.result = { imported: typeof answer.imported === 'number' ? answer.imported : 0, message: answer.message }
      toast('success', answer.message || importMessage(state.result))
    } finally {
      state.busy = ''
    }
  }

  function forget(): void {
    Object.assign(state, { fileName: '', base64: '', preview: null, result: null, busy: '', key: '' })
  }

  return { state, hasFile, mayImport, choose, preview, run, forget }
}
