// One long export at a time per page: how far it is, and a way to give it up.
// The work gets the signal and a reporter; a cancelled run ends quietly (null),
// every other failure goes on to the caller.
import { reactive } from 'vue'
import { isReadCancelled, type ReadProgress } from '../../core/api/pages'

export interface ExportRun {
  signal: AbortSignal
  /** For readListForExport and its like. */
  onProgress: NonNullable<ReadProgress['onProgress']>
}

/** `noun` and its measure word: ('客户', '位') reads "正在读取 500 / 10,000 位客户". */
export function useExportProgress(noun: string, unit = '条') {
  const state = reactive({ running: false, read: 0, total: 0, noun, unit })
  let controller: AbortController | null = null

  async function run<T>(work: (run: ExportRun) => Promise<T>): Promise<T | null> {
    if (state.running) return null
    controller = new AbortController()
    Object.assign(state, { running: true, read: 0, total: 0 })
    try {
      return await work({ signal: controller.signal, onProgress: (read, total) => Object.assign(state, { read, total }) })
    } catch (error) {
      if (isReadCancelled(error)) return null
      throw error
    } finally {
      state.running = false
      controller = null
    }
  }

  function cancel(): void {
    controller?.abort()
  }

  return { state, run, cancel }
}

const grouped = new Intl.NumberFormat('zh-CN')

/** "正在读取 1,200 / 10,000 位客户" once the total is known, "正在读取客户…" before. */
export function progressText(state: { read: number; total: number; noun: string; unit: string }): string {
  return state.total > 0 ? `正在读取 ${grouped.format(state.read)} / ${grouped.format(state.total)} ${state.unit}${state.noun}` : `正在读取${state.noun}…`
}

export type ExportProgress = ReturnType<typeof useExportProgress>
