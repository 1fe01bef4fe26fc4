// The onboarding page's draft store: the application, its draft and events, the automatic save
// 900 ms after the last change, the manual save, submitting, withdrawing, materials and the
// Native authorization. Every write carries the version last read; saves never overlap.
import { errorText } from '../../core/utils/errorText'
import { reactive } from 'vue'
import { ApiRequestError } from '../../core/api/types'
import { newFormKey } from '../../engine/moduleActionBridge'
import { wechatMerchantApi } from '../api'
import { canCreate, draftBody, isEditableStatus, readDraft, type MerchantDraft } from './draft'

type Doc = Record<string, unknown>
export const AUTOSAVE_MS = 900
export const CONFLICT_TEXT = '资料已被其他操作更新，请刷新后确认再保存。'

export interface Notices {
  success: (text: string) => void
  warning: (text: string) => void
  error: (text: string) => void
}

const isDoc = (v: unknown): v is Doc => !!v && typeof v === 'object' && !Array.isArray(v)
const text = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '')

export interface Timers {
  set: (run: () => void, ms: number) => unknown
  clear: (handle: unknown) => void
}
const realTimers: Timers = { set: (run, ms) => setTimeout(run, ms), clear: (h) => clearTimeout(h as ReturnType<typeof setTimeout>) }

export function useMerchantDraft(notices: Notices, api = wechatMerchantApi, timers: Timers = realTimers) {
  const state = reactive({
    application: null as Doc | null,
    draft: readDraft(null) as MerchantDraft,
    events: [] as Doc[],
    loading: false,
    loadError: '',
    saving: false,
    submitting: false,
    confirming: false,
    conflict: '',
    dirty: false,
  })
  let timer: unknown
  // one per opened page, kept across failed and repeated saves until the draft exists
  const createKey = newFormKey('wechat-merchant')
  // counts draft changes, so a save knows whether the draft moved on while it ran
  let changes = 0

  const id = () => text(state.application?.id)
  const version = () => Math.max(0, Number(state.application?.version) || 0)
  const editable = () => !id() || isEditableStatus(state.application?.status)

  function apply(answer: unknown, keepDraft: boolean): void {
    const app = isDoc(answer) && text(answer.id) ? answer : null
    state.application = app
    if (!app) {
      state.draft = readDraft(null)
      state.events = []
    } else if (!keepDraft) state.draft = readDraft(app.payload)
    state.dirty = false
    state.conflict = ''
  }

  async function readEvents(): Promise<void> {
    if (!id()) return
    try {
      const list = await api.listEvents(id())
      state.events = Array.isArray(list) ? list.filter(isDoc) : []
    } catch {
      // the timeline is a help; the state stays
    }
  }

  async function load(): Promise<void> {
    state.loading = true
    state.loadError = ''
    const started = changes
    try {
      const answer = await api.getCurrent()
      const typedMeanwhile = changes !== started
      if (typedMeanwhile && !(isDoc(answer) && text(answer.id))) {
        // typed into the empty form before the answer said there is no application yet: keep it (its save is scheduled)
        state.application = null
        state.events = []
        state.conflict = ''
      } else apply(answer, false)
      await readEvents()
    } catch (error) {
      state.loadError = errorText(error, '加载微信商户进件资料失败')
    } finally {
      state.loading = false
    }
  }

  function cancelAutosave(): void {
    if (timer !== undefined) timers.clear(timer)
    timer = undefined
  }

  function schedule(): void {
    cancelAutosave()
    if (!editable()) return
    timer = timers.set(() => {
      timer = undefined
      void save(false)
    }, AUTOSAVE_MS)
  }

  /** A change from the form: kept, marked dirty, saved automatically 900 ms later. */
  function change(draft: MerchantDraft): void {
    state.draft = readDraft(draft)
    state.dirty = true
    changes += 1
    schedule()
  }

  /** Saves the draft; true when the application now holds it (or nothing needed saving). */
  async function save(manual: boolean): Promise<boolean> {
    if (state.saving) return false
    if (id() && !state.dirty) {
      if (manual) notices.success('草稿已保存')
      return true
    }
    if (!id() && !canCreate(state.draft)) {
      if (manual) notices.warning('请先填写商户简称、联系人或负责人信息后保存草稿')
      return false
    }
    state.saving = true
    const started = changes
    const draft = state.draft
    try {
      const answer = id() ? await api.updateMerchantDraft(id(), draftBody(draft, version()), version()) : await api.createDraft(draftBody(draft, 0), createKey)
      apply(answer, true)
      if (changes !== started) {
        // typed on while saving: still dirty, and an automatic save follows
        state.dirty = true
        if (!manual) schedule()
      }
      if (manual) notices.success('草稿已保存')
      return true
    } catch (error) {
      if (error instanceof ApiRequestError && error.status === 409) state.conflict = CONFLICT_TEXT
      if (manual) notices.error(errorText(error, '保存草稿失败'))
      return false
    } finally {
      state.saving = false
    }
  }

  /** Saves first when there is no application or the draft is dirty; false when that failed. */
  async function saveFirst(): Promise<boolean> {
    cancelAutosave()
    if (id() && !state.dirty) return true
    return save(false)
  }

  async function submit(): Promise<void> {
    if (state.submitting) return
    state.submitting = true
    try {
      if (!(await saveFirst()) || !id()) {
        notices.error(state.conflict || '提交平台审核失败')
        return
      }
      apply(await api.submitReview(id(), version()), false)
      await readEvents()
      notices.success('已提交平台审核')
    } catch (error) {
      if (error instanceof ApiRequestError && error.status === 409) state.conflict = CONFLICT_TEXT
      notices.error(errorText(error, '提交平台审核失败'))
    } finally {
      state.submitting = false
    }
  }

  async function withdraw(): Promise<void> {
    if (!id()) return
    try {
      apply(await api.withdrawReview(id()), false)
      await readEvents()
      notices.success('已撤回平台审核，可继续修改资料')
    } catch (error) {
      notices.error(errorText(error, '撤回平台审核失败'))
    }
  }

  /** Uploads a checked file for a material; throws with the text to show. */
  async function upload(fieldPath: string, file: File): Promise<void> {
    if (!(await saveFirst())) throw new Error(state.conflict || '请先保存草稿后上传材料')
    const revision = isDoc(state.application?.revision) ? text(state.application.revision.id) : ''
    if (!id() || !revision) throw new Error('请先保存草稿后上传材料')
    try {
      apply(await api.uploadMerchantFile(id(), { revisionId: revision, version: version(), fieldPath, file, fileName: file.name }), true)
    } catch (error) {
      throw new Error(errorText(error, '材料上传失败'))
    }
    notices.success('材料已进入受控扫描流程')
  }

  async function removeFile(file: Doc): Promise<void> {
    if (!id()) return
    try {
      apply(await api.deleteFile(id(), text(file.id), version()), true)
      notices.success('已删除材料')
    } catch (error) {
      notices.error(errorText(error, '删除材料失败'))
    }
  }

  async function confirmNative(): Promise<void> {
    if (!id()) return notices.error('进件申请不存在')
    state.confirming = true
    try {
      await api.confirmNativePaymentAuthorization(id())
      await load()
      notices.success('已记录授权确认，请前往支付配置启用收款')
    } catch (error) {
      notices.error(errorText(error, '确认 Native 支付授权失败'))
    } finally {
      state.confirming = false
    }
  }

  return { state, load, change, save, submit, withdraw, upload, removeFile, confirmNative, cancelAutosave, editable }
}

export type MerchantDraftStore = ReturnType<typeof useMerchantDraft>
