// The enterprise settings page: its copy of the record, loading and reset,
// the two saves and the logo choice.
import { ElMessage } from 'element-plus'
import { computed, ref } from 'vue'
import { ApiRequestError } from '../../core/api/types'
import { hasPermission } from '../../core/permissions'
import { useSessionStore } from '../../core/session/store'
import { readFileAsDataURL } from '../../engine/fileChoosers'
import { useShellPermissionFallback } from '../../shell/permissionFallback'
import { enterpriseApi } from '../api'
import { isShowableLogo, logoFileRefusal } from '../rules'
import { useEnterpriseStore } from '../store'
import { basicSaveBody, basicSaveRefusal, configSaveBody, enterpriseSettings, TEXT_NO_SAVE_PERMISSION, type EnterpriseSettings } from './settingsRules'

function failure(error: unknown, fallback: string): string {
  return error instanceof ApiRequestError && error.message ? error.message : fallback
}

export function useEnterpriseSettings() {
  const session = useSessionStore()
  const fallback = useShellPermissionFallback()
  const store = useEnterpriseStore()
  const mayUpdate = computed(() => hasPermission(session.user, 'settings.update', fallback.value))

  const settings = ref<EnterpriseSettings>(enterpriseSettings(null))
  const loading = ref(false)
  const saving = ref(false)
  const readingLogo = ref(false)
  const loadError = ref('')

  async function load(): Promise<void> {
    loading.value = true
    loadError.value = ''
    try {
      settings.value = enterpriseSettings(await enterpriseApi.getEnterpriseInfo())
    } catch (error) {
      loadError.value = failure(error, '加载企业设置失败')
      ElMessage.error(loadError.value)
    } finally {
      loading.value = false
    }
  }

  /** One save for both tabs; the receipt tab's button says what it saved. */
  async function saveBasic(from: 'basic' | 'receipt' = 'basic'): Promise<void> {
    const refusal = basicSaveRefusal(settings.value, mayUpdate.value)
    if (refusal) {
      ElMessage.warning(refusal)
      return
    }
    saving.value = true
    try {
      const answer = await enterpriseApi.updateEnterpriseInfo(basicSaveBody(settings.value))
      settings.value = enterpriseSettings(answer)
      // the shell's brand and logo follow at once
      store.setEnterpriseInfo(answer)
      ElMessage.success(from === 'receipt' ? '小票打印设置已保存' : '保存设置成功')
    } catch (error) {
      ElMessage.error(failure(error, '保存企业设置失败'))
    } finally {
      saving.value = false
    }
  }

  async function saveConfig(): Promise<void> {
    if (!mayUpdate.value) {
      ElMessage.warning(TEXT_NO_SAVE_PERMISSION)
      return
    }
    saving.value = true
    try {
      const answer = await enterpriseApi.updateEnterpriseInfo(configSaveBody(settings.value))
      settings.value = { ...settings.value, departure_capacity_manual_confirmation: answer?.departure_capacity_manual_confirmation !== false }
      ElMessage.success('企业配置已保存')
    } catch (error) {
      ElMessage.error(failure(error, '保存企业配置失败'))
    } finally {
      saving.value = false
    }
  }

  async function chooseLogo(file: File): Promise<void> {
    if (!mayUpdate.value) {
      ElMessage.warning('当前账号暂无上传企业标识权限')
      return
    }
    const refusal = logoFileRefusal(file)
    if (refusal) {
      ElMessage.warning(refusal)
      return
    }
    readingLogo.value = true
    try {
      const url = await readFileAsDataURL(file)
      // the first bytes must be of the declared kind, whatever the name or type says
      if (!isShowableLogo(url)) {
        ElMessage.warning('只能上传图片文件')
        return
      }
      settings.value = { ...settings.value, logo: url }
      ElMessage.success('企业标识已选定，保存后将同步至服务端')
    } catch {
      ElMessage.error('企业标识读取失败')
    } finally {
      readingLogo.value = false
    }
  }

  const logoPreview = computed(() => (isShowableLogo(settings.value.logo) ? settings.value.logo : ''))

  void load()

  return { settings, loading, saving, readingLogo, loadError, mayUpdate, logoPreview, load, saveBasic, saveConfig, chooseLogo }
}
